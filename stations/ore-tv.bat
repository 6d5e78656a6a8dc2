@ECHO OFF
kavorn-view ore-tv.txt
