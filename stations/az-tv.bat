@ECHO OFF
kavorn-view az-tv.txt
