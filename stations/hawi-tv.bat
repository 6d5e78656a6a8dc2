@ECHO OFF
kavorn-view hawi-tv.txt
