@ECHO OFF
kavorn-view ok-tv.txt
