#pragma once
// The largest amount a bar code holds: its value field has 10 digits of cents.
#include <QString>

constexpr double kValorMaximoCodigoBarras = 99999999.99;
// Refuses, naming the title and the limit, an amount the bar code cannot hold.
void ValidaValorCodigoBarras(double Valor, const QString& Titulo);
