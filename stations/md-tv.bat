@ECHO OFF
kavorn-view md-tv.txt
