@ECHO OFF
kavorn-view kan-tv.txt
