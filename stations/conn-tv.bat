@ECHO OFF
kavorn-view conn-tv.txt
