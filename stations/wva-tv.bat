@ECHO OFF
kavorn-view wva-tv.txt
