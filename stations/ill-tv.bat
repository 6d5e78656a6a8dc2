@ECHO OFF
kavorn-view ill-tv.txt
