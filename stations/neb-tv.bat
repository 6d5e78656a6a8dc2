@ECHO OFF
kavorn-view neb-tv.txt
