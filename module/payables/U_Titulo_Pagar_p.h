#pragma once
// What the browse's two units share: the statements of Q_TituloPagar and small helpers.
#include <QString>
#include <QStringList>

#include <memory>

class TQuery;
class TField;
class TDataSet;
namespace rpt {
class Report;
}

namespace titulopagar {

// Items of the search-field list, by index 0 to 13.
QStringList CamposPesquisa();
// The operators of text fields and of the others.
QStringList OperadoresTexto();
QStringList OperadoresValor();
// The 23 optional blocks, as AtivaCriteriosSQL names them.
QStringList TodosOsBlocos();
// The blocks the three state boxes switch on ("S"/"N" each).
QStringList BlocosDeEstado(const QString& aberto, const QString& liquidado, const QString& vencido);

QString Consulta();
QString Insercao();
QString Alteracao();
QString Exclusao();
// The balance of the advance :CHAVE, one line per advance value (the detail's Q_Total).
QString SaldoAdiantamento();
// The latest payment date of :SEQUENCIAL_TITULO_PAGAR by a settlement kind that pays.
QString UltimoPagamento();

// The listing: the captions of its four state boxes, and its design.
QStringList CaixasDaListagem();
void DesenhaListagem(rpt::Report& r);

std::unique_ptr<TQuery> NovaConsulta(const QString& sql);
TField* Campo(TDataSet* d, const char* nome);
QString DescricaoSituacao(const QString& letra);

}  // namespace titulopagar
