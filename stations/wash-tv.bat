@ECHO OFF
kavorn-view wash-tv.txt
