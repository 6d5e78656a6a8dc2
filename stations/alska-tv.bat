@ECHO OFF
kavorn-view alska-tv.txt
