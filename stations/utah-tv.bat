@ECHO OFF
kavorn-view utah-tv.txt
