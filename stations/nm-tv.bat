@ECHO OFF
kavorn-view nm-tv.txt
