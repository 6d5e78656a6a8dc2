@ECHO OFF
kavorn-view ca-tv.txt
