@ECHO OFF
kavorn-view mass-tv.txt
