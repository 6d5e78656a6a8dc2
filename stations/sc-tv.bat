@ECHO OFF
kavorn-view sc-tv.txt
