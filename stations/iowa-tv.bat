@ECHO OFF
kavorn-view iowa-tv.txt
