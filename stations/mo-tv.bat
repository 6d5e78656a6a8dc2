@ECHO OFF
kavorn-view mo-tv.txt
