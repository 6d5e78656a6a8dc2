@ECHO OFF
kavorn-view ga-tv.txt
