@ECHO OFF
kavorn-view dc-tv.txt
