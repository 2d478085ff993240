#pragma once
// A page's content kept to a readable width: the content grows up to maxWidth and sits in the middle of
// anything wider.

class QWidget;

QWidget *centredColumn(QWidget *content, int maxWidth);
