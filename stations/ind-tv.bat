@ECHO OFF
kavorn-view ind-tv.txt
