@ECHO OFF
kavorn-view sd-tv.txt
