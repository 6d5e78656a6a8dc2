@ECHO OFF
kavorn-view nh-tv.txt
