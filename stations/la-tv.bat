@ECHO OFF
kavorn-view la-tv.txt
