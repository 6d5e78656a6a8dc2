@ECHO OFF
kavorn-view mont-tv.txt
