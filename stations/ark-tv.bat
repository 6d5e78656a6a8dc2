@ECHO OFF
kavorn-view ark-tv.txt
