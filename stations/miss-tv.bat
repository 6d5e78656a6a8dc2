@ECHO OFF
kavorn-view miss-tv.txt
