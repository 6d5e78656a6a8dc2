@ECHO OFF
kavorn-view mich-tv.txt
