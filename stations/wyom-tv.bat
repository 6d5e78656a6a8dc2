@ECHO OFF
kavorn-view wyom-tv.txt
