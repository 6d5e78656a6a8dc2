@ECHO OFF
kavorn-view ky-tv.txt
