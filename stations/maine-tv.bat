@ECHO OFF
kavorn-view maine-tv.txt
