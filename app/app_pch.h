#pragma once
#include <QtCore>
#include <QtGui>
#include <QtWidgets>
#include <QtNetwork>
#include <nlohmann/json.hpp>
#include <QCoroTask>
