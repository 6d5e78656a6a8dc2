@ECHO OFF
kavorn-view nj-tv.txt
