@ECHO OFF
kavorn-view nc-tv.txt
