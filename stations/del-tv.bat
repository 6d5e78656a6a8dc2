@ECHO OFF
kavorn-view del-tv.txt
