@ECHO OFF
kavorn-view nd-tv.txt
