@ECHO OFF
kavorn-view vt-tv.txt
