@ECHO OFF
kavorn-view pa-tv.txt
