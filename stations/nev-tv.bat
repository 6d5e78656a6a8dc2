@ECHO OFF
kavorn-view nev-tv.txt
