@ECHO OFF
kavorn-view minn-tv.txt
