@ECHO OFF
kavorn-view oh-tv.txt
