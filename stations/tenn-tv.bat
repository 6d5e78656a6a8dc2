@ECHO OFF
kavorn-view tenn-tv.txt
