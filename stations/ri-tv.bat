@ECHO OFF
kavorn-view ri-tv.txt
