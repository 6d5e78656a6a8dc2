@ECHO OFF
kavorn-view ny-tv.txt
