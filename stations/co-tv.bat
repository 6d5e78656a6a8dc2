@ECHO OFF
kavorn-view co-tv.txt
