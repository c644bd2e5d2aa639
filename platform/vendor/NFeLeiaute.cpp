// The NF-e 4.00 layout as a tree in schema order, read once from the table below.
//
// One line per node: indentation (one blank per level), name, layout id, occurrence, then
// the value type for elements or "|" for a choice. Occurrence: 1 required, ? optional,
// * repeatable, + repeatable and required. Names starting with "@" are attributes.
// Alternative ids follow the first one after "/" (the builders write some fields under
// another id). "[X]" names the TX2 part that opens an occurrence of a group. A variant of a
// choice carries "when ID=values" (lists and ranges) and is taken when that field has one
// of the values; "with ID" after it also asks for that field, and such a variant goes before
// the plain ones (the ICMS ST passed on to the destination state shares its CST with ICMS60).
//
// Types: Nn / Nm-n digits; Dm.n / Dm.a-b decimals (m integer digits, n or a..b decimals,
// integers accepted as the schema does); Cm-n text of that length without blanks at its
// ends; E... list of values; T date-time with time zone; d date; P... a regular expression.
#include "platform/vendor/NFeLeiaute_p.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVarLengthArray>
#include <algorithm>
#include <map>
#include <unordered_map>

namespace vendor::nfe {

namespace {

// Keeps the layout as text, turns it on first use into a tree of nodes with lookups by field id,
// and checks single values against the types in that tree. One pass over the text builds the nodes
// with a stack of open ancestors; later passes add upper-case and UTF-8 copies, parsed type bounds
// and each id's position in a sorted list. Those passes depend on one another, since positions can
// be given out once the id list is complete. Values are checked either from a type string and a
// QString or from a node and raw bytes. The byte check is a shortcut that has to agree with the
// string check, and it hands over to it whatever it does not handle itself.
const char* const kLeiaute = R"(
infNFe A01 1
 @versao A02 1 E4.00
 @Id A03 1 PNFe[0-9]{44}
 ide B01 1
  cUF B02 1 N2
  cNF B03 1 N8
  natOp B04 1 C1-60
  mod B06 1 E55,65
  serie B07 1 P0|[1-9][0-9]{0,2}
  nNF B08 1 P[1-9][0-9]{0,8}
  dhEmi B09 1 T
  dhSaiEnt B10 ? T
  tpNF B11 1 E0,1
  idDest B11a 1 E1,2,3
  cMunFG B12 1 N7
  tpImp B21 1 E0,1,2,3,4,5
  tpEmis B22 1 E1,2,3,4,5,6,7,9
  cDV B23 1 N1
  tpAmb B24 1 E1,2
  finNFe B25 1 E1,2,3,4,5,6
  tpNFDebito B25_1 ? N2
  tpNFCredito B25_2 ? N2
  indFinal B25a 1 E0,1
  indPres B25b 1 E0,1,2,3,4,5,9
  indIntermed B25c ? E0,1
  procEmi B26 1 E0,1,2,3
  verProc B27 1 C1-20
  dhCont B28 ? T
  xJust B29 ? C15-256
  NFref BA01 * [Nref]
   refNFe BA02 ? N44
   refNF BA03 ?
    cUF BA04 1 N2
    AAMM BA05 1 N4
    CNPJ BA06 1 N14
    mod BA07 1 E01,02
    serie BA08 1 P0|[1-9][0-9]{0,2}
    nNF BA09 1 P[1-9][0-9]{0,8}
   refNFP BA10 ?
    cUF BA11 1 N2
    AAMM BA12 1 N4
    CNPJ BA13 ? N14
    CPF BA14 ? N11
    IE BA15 1 PISENTO|[0-9]{2,14}
    mod BA16 1 E01,04
    serie BA17 1 P0|[1-9][0-9]{0,2}
    nNF BA18 1 P[1-9][0-9]{0,8}
   refCTe BA19 ? N44
   refECF BA20 ?
    mod BA21 1 E2B,2C,2D
    nECF BA22 1 N3
    nCOO BA23 1 N6
  gCompraGov B31 ?
   tpEnteGov B32 1 E1,2,3,4
   pRedutor B33 1 D3.2-4
   tpOperGov B34 1 E1,2
 emit C01 1
  CNPJ C02 ? N14
  CPF C02a ? N11
  xNome C03 1 C2-60
  xFant C04 ? C1-60
  enderEmit C05 1
   xLgr C06 1 C2-60
   nro C07 1 C1-60
   xCpl C08 ? C1-60
   xBairro C09 1 C2-60
   cMun C10 1 N7
   xMun C11 1 C2-60
   UF C12 1 C2-2
   CEP C13 ? N8
   cPais C14 ? E1058
   xPais C15 ? C1-60
   fone C16 ? N6-14
  IE C17 1 PISENTO|[0-9]{2,14}
  IEST C18 ? N2-14
  IM C19 ? C1-15
  CNAE C20 ? N7
  CRT C21 1 E1,2,3,4
 dest E01 ?
  CNPJ E02 ? P[0-9]{0}|[0-9]{14}
  CPF E03 ? N11
  idEstrangeiro E03a ? P([!-ÿ]{0}|[!-ÿ]{5,20})?
  xNome E04 ? C2-60
  enderDest E05 ?
   xLgr E06 1 C2-60
   nro E07 1 C1-60
   xCpl E08 ? C1-60
   xBairro E09 1 C2-60
   cMun E10 1 N7
   xMun E11 1 C2-60
   UF E12 1 C2-2
   CEP E13 ? N8
   cPais E14 ? N1-4
   xPais E15 ? C1-60
   fone E16 ? N6-14
  indIEDest E16a 1 E1,2,9
  IE E17 ? PISENTO|[0-9]{2,14}
  ISUF E18 ? N8-9
  IM E18a ? C1-15
  email E19 ? C1-60
 entrega G01 ?
  CNPJ G02 ? N14
  CPF G02a ? N11
  xNome G02e ? C2-60
  xLgr G03 1 C2-60
  nro G04 1 C1-60
  xCpl G05 ? C1-60
  xBairro G06 1 C2-60
  cMun G07 1 N7
  xMun G08 1 C2-60
  UF G09 1 C2-2
  CEP G10 ? N8
  cPais G11 ? N1-4
  xPais G12 ? C1-60
  fone G13 ? N6-14
  email G14 ? C1-60
  IE G15 ? PISENTO|[0-9]{2,14}
 autXML GA01 * [AUTXML]
  CNPJ GA02 ? N14
  CPF GA03 ? N11
 det H01 +
  @nItem H02 1 P[1-9][0-9]{0,2}
  prod I01 1
   cProd I02 1 C1-60
   cEAN I03 1 PSEM GTIN|[0-9]{0}|[0-9]{8}|[0-9]{12,14}
   cBarra I03a ? C3-30
   xProd I04 1 C1-120
   NCM I05 1 P[0-9]{2}|[0-9]{8}
   CEST I05c ? N7
   indEscala I05d ? ES,N
   CNPJFab I05e ? N14
   cBenef I05f ? P([!-ÿ]{8}|[!-ÿ]{10}|SEM CBENEF)?
   gCred I05G * [I05G]
    cCredPresumido I05h 1 C8-10
    pCredPresumido I05i 1 D3.2-4
    vCredPresumido I05j 1 D13.2
   EXTIPI I06 ? N2-3
   CFOP I08 1 P[1,2,3,5,6,7]{1}[0-9]{3}
   uCom I09 1 C1-6
   qCom I10 1 D11.0-4
   vUnCom I10a 1 D11.0-10
   vProd I11 1 D13.2
   cEANTrib I12 1 PSEM GTIN|[0-9]{0}|[0-9]{8}|[0-9]{12,14}
   cBarraTrib I12a/I71 ? C3-30
   uTrib I13 1 C1-6
   qTrib I14 1 D11.0-4
   vUnTrib I14a 1 D11.0-10
   vFrete I15 ? D13.2
   vSeg I16 ? D13.2
   vDesc I17 ? D13.2
   vOutro I17a ? D13.2
   indTot I17b 1 E0,1
   DI I18 * [DI]
    nDI I19 1 C1-15
    dDI I20 1 d
    xLocDesemb I21 1 C1-60
    UFDesemb I22 1 C2-2
    dDesemb I23 1 d
    tpViaTransp I23a 1 E1,2,3,4,5,6,7,8,9,10,11,12
    vAFRMM I23b ? D13.2
    tpIntermedio I23c 1 E1,2,3
    CNPJ I23d ? N14
    CPF I23d1 ? N11
    UFTerceiro I23e/I23e1 ? C2-2
    cExportador I24 1 C1-60
    adi I25 + [ADI]
     nAdicao I26 ? N1-3
     nSeqAdic I27 1 N1-3
     cFabricante I28 1 C1-60
     vDescDI I29 ? D13.2
     nDraw I29a ? N9-11
   detExport I50 * [detExport]
    nDraw I51 ? N9-11
    exportInd I52 ? [ExportInd]
     nRE I53 1 N12
     chNFe I54 1 N44
     qExport I55 1 D11.0-4
   xPed I60 ? C1-15
   nItemPed I61 ? N1-6
   nFCI I70 ? P[A-F0-9]{8}-[A-F0-9]{4}-[A-F0-9]{4}-[A-F0-9]{4}-[A-F0-9]{12}
   rastro I80 * [I80]
    nLote I81 1 C1-20
    qLote I82 1 D8.3
    dFab I83 1 d
    dVal I84 1 d
    cAgreg I85 ? C1-20
   comb LA01 ?
    cProdANP LA02 1 N9
    descANP LA03 1 C2-95
    pGLP LA03a ? D3.2-4
    pGNn LA03b ? D3.2-4
    pGNi LA03c ? D3.2-4
    vPart LA03d ? D13.2
    CODIF LA04 ? N1-21
    qTemp LA05 ? D12.4
    UFCons LA06 1 C2-2
    pBio LA17 ? D3.2-4
    origComb LA18 * [LA18]
     indImport LA19 1 E0,1
     cUFOrig LA20 1 N2
     pOrig LA21 1 D3.2-4
   nRECOPI LB01 ? N20
  imposto M01 1
   vTotTrib M02 ? D13.2
   ICMS N01 ? |
    ICMS00 N02 1 when N12=00
     orig N11 1 E0,1,2,3,4,5,6,7,8
     CST N12 1 E00
     modBC N13 1 E0,1,2,3
     vBC N15 1 D13.2
     pICMS N16 1 D3.2-4
     vICMS N17 1 D13.2
     pFCP N17b ? D3.2-4
     vFCP N17c ? D13.2
    ICMS02 N02a 1 when N12=02
     orig N11 1 E0,1,2,3,4,5,6,7,8
     CST N12 1 E02
     qBCMono N37a ? D11.0-4
     adRemICMS N37b/N38 1 D3.2-4
     vICMSMono N37c/N39 1 D13.2
    ICMS10 N03 1 when N12=10
     orig N11 1 E0,1,2,3,4,5,6,7,8
     CST N12 1 E10
     modBC N13 1 E0,1,2,3
     vBC N15 1 D13.2
     pICMS N16 1 D3.2-4
     vICMS N17 1 D13.2
     vBCFCP N17a ? D13.2
     pFCP N17b ? D3.2-4
     vFCP N17c ? D13.2
     modBCST N18 1 E0,1,2,3,4,5,6
     pMVAST N19 ? D3.2-4
     pRedBCST N20 ? D3.2-4
     vBCST N21 1 D13.2
     pICMSST N22 1 D3.2-4
     vICMSST N23 1 D13.2
     vBCFCPST N23a ? D13.2
     pFCPST N23b ? D3.2-4
     vFCPST N23d ? D13.2
     vICMSSTDeson N33a ? D13.2
     motDesICMSST N33b ? E3,9,12
    ICMS15 N03a 1 when N12=15
     orig N11 1 E0,1,2,3,4,5,6,7,8
     CST N12 1 E15
     qBCMono N37a ? D11.0-4
     adRemICMS N37b/N38 1 D3.2-4
     vICMSMono N37c/N39 1 D13.2
     qBCMonoReten N37d/N39a ? D11.0-4
     adRemICMSReten N37e/N40 1 D3.2-4
     vICMSMonoReten N37f/N41 1 D13.2
     pRedAdRem N47 ? D3.2
     motRedAdRem N48 ? E1,9
    ICMS20 N04 1 when N12=20
     orig N11 1 E0,1,2,3,4,5,6,7,8
     CST N12 1 E20
     modBC N13 1 E0,1,2,3
     pRedBC N14 1 D3.2-4
     vBC N15 1 D13.2
     pICMS N16 1 D3.2-4
     vICMS N17 1 D13.2
     vBCFCP N17a ? D13.2
     pFCP N17b ? D3.2-4
     vFCP N17c ? D13.2
     vICMSDeson N28a ? D13.2
     motDesICMS N28 ? E3,9,12
     indDeduzDeson N28b ? E0,1
    ICMS30 N05 1 when N12=30
     orig N11 1 E0,1,2,3,4,5,6,7,8
     CST N12 1 E30
     modBCST N18 1 E0,1,2,3,4,5,6
     pMVAST N19 ? D3.2-4
     pRedBCST N20 ? D3.2-4
     vBCST N21 1 D13.2
     pICMSST N22 1 D3.2-4
     vICMSST N23 1 D13.2
     vBCFCPST N23a ? D13.2
     pFCPST N23b ? D3.2-4
     vFCPST N23d ? D13.2
     vICMSDeson N28a ? D13.2
     motDesICMS N28 ? E6,7,9
     indDeduzDeson N28b ? E0,1
    ICMS40 N06 1 when N12=40,41,50
     orig N11 1 E0,1,2,3,4,5,6,7,8
     CST N12 1 E40,41,50
     vICMSDeson N28a ? D13.2
     motDesICMS N28 ? E1,3,4,5,6,7,8,9,10,11,16,90
     indDeduzDeson N28b ? E0,1
    ICMS51 N07 1 when N12=51
     orig N11 1 E0,1,2,3,4,5,6,7,8
     CST N12 1 E51
     modBC N13 ? E0,1,2,3
     pRedBC N14 ? D3.2-4
     cBenefRBC N14a ? C8-10
     vBC N15 ? D13.2
     pICMS N16 ? D3.2-4
     vICMSOp N16a ? D13.2
     pDif N16b ? D3.2-4
     vICMSDif N16c ? D13.2
     vICMS N17 ? D13.2
     vBCFCP N17a ? D13.2
     pFCP N17b ? D3.2-4
     vFCP N17c ? D13.2
     pFCPDif N17d ? D3.2-4
     vFCPDif N17e ? D13.2
     vFCPEfet N17f ? D13.2
    ICMS53 N07a 1 when N12=53
     orig N11 1 E0,1,2,3,4,5,6,7,8
     CST N12 1 E53
     qBCMono N37a ? D11.0-4
     adRemICMS N37b/N38 ? D3.2-4
     vICMSMonoOp N37g/N41a ? D13.2
     pDif N16b/N42 ? D3.2-4
     vICMSMonoDif N37h/N43 ? D13.2
     vICMSMono N37c/N39 ? D13.2
    ICMS60 N08 1 when N12=60
     orig N11 1 E0,1,2,3,4,5,6,7,8
     CST N12 1 E60
     vBCSTRet N26 ? D13.2
     pST N26a ? D3.2-4
     vICMSSubstituto N26b ? D13.2
     vICMSSTRet N27 ? D13.2
     vBCFCPSTRet N27a ? D13.2
     pFCPSTRet N27b ? D3.2-4
     vFCPSTRet N27d ? D13.2
     pRedBCEfet N34 ? D3.2-4
     vBCEfet N35 ? D13.2
     pICMSEfet N36 ? D3.2-4
     vICMSEfet N37 ? D13.2
    ICMS61 N08a 1 when N12=61
     orig N11 1 E0,1,2,3,4,5,6,7,8
     CST N12 1 E61
     qBCMonoRet N37i/N43a ? D11.0-4
     adRemICMSRet N37j/N44 1 D3.2-4
     vICMSMonoRet N37k/N45 1 D13.2
    ICMS70 N09 1 when N12=70
     orig N11 1 E0,1,2,3,4,5,6,7,8
     CST N12 1 E70
     modBC N13 1 E0,1,2,3
     pRedBC N14 1 D3.2-4
     vBC N15 1 D13.2
     pICMS N16 1 D3.2-4
     vICMS N17 1 D13.2
     vBCFCP N17a ? D13.2
     pFCP N17b ? D3.2-4
     vFCP N17c ? D13.2
     modBCST N18 1 E0,1,2,3,4,5,6
     pMVAST N19 ? D3.2-4
     pRedBCST N20 ? D3.2-4
     vBCST N21 1 D13.2
     pICMSST N22 1 D3.2-4
     vICMSST N23 1 D13.2
     vBCFCPST N23a ? D13.2
     pFCPST N23b ? D3.2-4
     vFCPST N23d ? D13.2
     vICMSDeson N28a ? D13.2
     motDesICMS N28 ? E3,9,12
     indDeduzDeson N28b ? E0,1
     vICMSSTDeson N33a ? D13.2
     motDesICMSST N33b ? E3,9,12
    ICMS90 N10 1 when N12=90
     orig N11 1 E0,1,2,3,4,5,6,7,8
     CST N12 1 E90
     modBC N13 ? E0,1,2,3
     vBC N15 ? D13.2
     pRedBC N14 ? D3.2-4
     pICMS N16 ? D3.2-4
     vICMS N17 ? D13.2
     vBCFCP N17a ? D13.2
     pFCP N17b ? D3.2-4
     vFCP N17c ? D13.2
     modBCST N18 ? E0,1,2,3,4,5,6
     pMVAST N19 ? D3.2-4
     pRedBCST N20 ? D3.2-4
     vBCST N21 ? D13.2
     pICMSST N22 ? D3.2-4
     vICMSST N23 ? D13.2
     vBCFCPST N23a ? D13.2
     pFCPST N23b ? D3.2-4
     vFCPST N23d ? D13.2
     vICMSDeson N28a ? D13.2
     motDesICMS N28 ? E3,9,12
     indDeduzDeson N28b ? E0,1
     vICMSSTDeson N33a ? D13.2
     motDesICMSST N33b ? E3,9,12
    ICMSST N10b 1 when N12=41,60 with N31
     orig N11 1 E0,1,2,3,4,5,6,7,8
     CST N12 1 E41,60
     vBCSTRet N26 1 D13.2
     pST N26a ? D3.2-4
     vICMSSubstituto N26b ? D13.2
     vICMSSTRet N27 1 D13.2
     vBCFCPSTRet N27a ? D13.2
     pFCPSTRet N27b ? D3.2-4
     vFCPSTRet N27d ? D13.2
     vBCSTDest N31 1 D13.2
     vICMSSTDest N32 1 D13.2
     pRedBCEfet N34 ? D3.2-4
     vBCEfet N35 ? D13.2
     pICMSEfet N36 ? D3.2-4
     vICMSEfet N37 ? D13.2
    ICMSSN101 N10c 1 when N12a=101
     orig N11 1 E0,1,2,3,4,5,6,7,8
     CSOSN N12a 1 E101
     pCredSN N29 1 D3.2-4
     vCredICMSSN N30 1 D13.2
    ICMSSN102 N10d 1 when N12a=102,103,300,400
     orig N11 1 E0,1,2,3,4,5,6,7,8
     CSOSN N12a 1 E102,103,300,400
    ICMSSN201 N10e 1 when N12a=201
     orig N11 1 E0,1,2,3,4,5,6,7,8
     CSOSN N12a 1 E201
     modBCST N18 1 E0,1,2,3,4,5,6
     pMVAST N19 ? D3.2-4
     pRedBCST N20 ? D3.2-4
     vBCST N21 1 D13.2
     pICMSST N22 1 D3.2-4
     vICMSST N23 1 D13.2
     vBCFCPST N23a ? D13.2
     pFCPST N23b ? D3.2-4
     vFCPST N23d ? D13.2
     pCredSN N29 1 D3.2-4
     vCredICMSSN N30 1 D13.2
    ICMSSN202 N10f 1 when N12a=202,203
     orig N11 1 E0,1,2,3,4,5,6,7,8
     CSOSN N12a 1 E202,203
     modBCST N18 1 E0,1,2,3,4,5,6
     pMVAST N19 ? D3.2-4
     pRedBCST N20 ? D3.2-4
     vBCST N21 1 D13.2
     pICMSST N22 1 D3.2-4
     vICMSST N23 1 D13.2
     vBCFCPST N23a ? D13.2
     pFCPST N23b ? D3.2-4
     vFCPST N23d ? D13.2
    ICMSSN500 N10g 1 when N12a=500
     orig N11 1 E0,1,2,3,4,5,6,7,8
     CSOSN N12a 1 E500
     vBCSTRet N26 ? D13.2
     pST N26a ? D3.2-4
     vICMSSubstituto N26b ? D13.2
     vICMSSTRet N27 ? D13.2
     vBCFCPSTRet N27a ? D13.2
     pFCPSTRet N27b ? D3.2-4
     vFCPSTRet N27d ? D13.2
     pRedBCEfet N34 ? D3.2-4
     vBCEfet N35 ? D13.2
     pICMSEfet N36 ? D3.2-4
     vICMSEfet N37 ? D13.2
    ICMSSN900 N10h 1 when N12a=900
     orig N11 1 E0,1,2,3,4,5,6,7,8
     CSOSN N12a 1 E900
     modBC N13 ? E0,1,2,3
     vBC N15 ? D13.2
     pRedBC N14 ? D3.2-4
     pICMS N16 ? D3.2-4
     vICMS N17 ? D13.2
     modBCST N18 ? E0,1,2,3,4,5,6
     pMVAST N19 ? D3.2-4
     pRedBCST N20 ? D3.2-4
     vBCST N21 ? D13.2
     pICMSST N22 ? D3.2-4
     vICMSST N23 ? D13.2
     vBCFCPST N23a ? D13.2
     pFCPST N23b ? D3.2-4
     vFCPST N23d ? D13.2
     pCredSN N29 ? D3.2-4
     vCredICMSSN N30 ? D13.2
   IPI O01 ?
    CNPJProd O03 ? N14
    cSelo O04 ? C1-60
    qSelo O05 ? N1-12
    cEnq O06 1 C1-3
    IPIGrupo O07G 1 |~
     IPITrib O07 1 when O09=00,49,50,99
      CST O09 1 E00,49,50,99
      vBC O10 ? D13.2
      pIPI O13 ? D3.2-4
      qUnid O11 ? D12.4
      vUnid O12 ? D11.4
      vIPI O14 1 D13.2
     IPINT O08 1 when O09=01-05,51-55
      CST O09 1 E01,02,03,04,05,51,52,53,54,55
   II P01 ?
    vBC P02 1 D13.2
    vDespAdu P03 1 D13.2
    vII P04 1 D13.2
    vIOF P05 1 D13.2
   PIS Q01 ? |
    PISAliq Q02 1 when Q06=01,02
     CST Q06 1 E01,02
     vBC Q07 1 D13.2
     pPIS Q08 1 D3.2-4
     vPIS Q09 1 D13.2
    PISQtde Q03 1 when Q06=03
     CST Q06 1 E03
     qBCProd Q10 1 D12.4
     vAliqProd Q11 1 D11.4
     vPIS Q09 1 D13.2
    PISNT Q04 1 when Q06=04-09
     CST Q06 1 E04,05,06,07,08,09
    PISOutr Q05 1 when Q06=49-99
     CST Q06 1 P49|5[0-6]|6[0-7]|7[0-5]|98|99
     vBC Q07 ? D13.2
     pPIS Q08 ? D3.2-4
     qBCProd Q10 ? D12.4
     vAliqProd Q11 ? D11.4
     vPIS Q09 1 D13.2
   COFINS S01 ? |
    COFINSAliq S02 1 when S06=01,02
     CST S06 1 E01,02
     vBC S07 1 D13.2
     pCOFINS S08 1 D3.2-4
     vCOFINS S11 1 D13.2
    COFINSQtde S03 1 when S06=03
     CST S06 1 E03
     qBCProd S09 1 D12.4
     vAliqProd S10 1 D11.4
     vCOFINS S11 1 D13.2
    COFINSNT S04 1 when S06=04-09
     CST S06 1 E04,05,06,07,08,09
    COFINSOutr S05 1 when S06=49-99
     CST S06 1 P49|5[0-6]|6[0-7]|7[0-5]|98|99
     vBC S07 ? D13.2
     pCOFINS S08 ? D3.2-4
     qBCProd S09 ? D12.4
     vAliqProd S10 ? D11.4
     vCOFINS S11 1 D13.2
   ICMSUFDest NA01 ?
    vBCUFDest NA03 1 D13.2
    vBCFCPUFDest NA04 ? D13.2
    pFCPUFDest NA05 ? D3.2-4
    pICMSUFDest NA07 1 D3.2-4
    pICMSInter NA09 1 E4.00,7.00,12.00
    pICMSInterPart NA11 1 D3.2-4
    vFCPUFDest NA13 ? D13.2
    vICMSUFDest NA15 1 D13.2
    vICMSUFRemet NA17 1 D13.2
   IS UB01 ?
    CSTIS UB02 1 N3
    cClassTribIS UB03 1 N6
    vBCIS UB04 ? D13.2
    pIS UB05 ? D3.2-4
    pISEspec UB06 ? D3.2-4
    uTrib UB07 ? C1-6
    qTrib UB08 ? D11.0-4
    vIS UB09 ? D13.2
   IBSCBS UB12 ?
    CST UB13 1 N3
    cClassTrib UB14 1 N6
    gIBSCBS UB15 ?
     vBC UB16 1 D13.2
     gIBSUF UB17 1
      pIBSUF UB18 1 D3.2-4
      gDif UB21 ?
       pDif UB22 1 D3.2-4
       vDif UB23 1 D13.2
      gDevTrib UB24 ?
       vDevTrib UB25 1 D13.2
      gRed UB26 ?
       pRedAliq UB27 1 D3.2-4
       pAliqEfet UB28 1 D3.2-4
      vIBSUF UB35 1 D13.2
     gIBSMun UB36 1
      pIBSMun UB37 1 D3.2-4
      gDif UB40 ?
       pDif UB41 1 D3.2-4
       vDif UB42 1 D13.2
      gDevTrib UB43 ?
       vDevTrib UB44 1 D13.2
      gRed UB45 ?
       pRedAliq UB46 1 D3.2-4
       pAliqEfet UB47 1 D3.2-4
      vIBSMun UB54 1 D13.2
     vIBS UB54a/UB107 ? D13.2
     gCBS UB55 1
      pCBS UB56 1 D3.2-4
      gDif UB59 ?
       pDif UB60 1 D3.2-4
       vDif UB61 1 D13.2
      gDevTrib UB62 ?
       vDevTrib UB63 1 D13.2
      gRed UB64 ?
       pRedAliq UB65 1 D3.2-4
       pAliqEfet UB66 1 D3.2-4
      vCBS UB67/UB108 1 D13.2
     gTribCompraGov UB82a ?
      pAliqIBSUF UB82b 1 D3.2-4
      vTribIBSUF UB82c 1 D13.2
      pAliqIBSMun UB82d 1 D3.2-4
      vTribIBSMun UB82e 1 D13.2
      pAliqCBS UB82f 1 D3.2-4
      vTribCBS UB82g 1 D13.2
  impostoDevol UA01 ?
   pDevol UA02 1 D3.2
   IPI UA03 1
    vIPIDevol UA04 1 D13.2
  infAdProd V01 ? C1-500
  vItem VB01 ? D13.2
  DFeReferenciado VC01 ?
   chaveAcesso VC02 1 N44
   nItem VC03 ? P[1-9][0-9]{0,2}
 total W01 1
  ICMSTot W02 1
   vBC W03 1 D13.2
   vICMS W04 1 D13.2
   vICMSDeson W04a 1 D13.2
   vFCPUFDest W04c ? D13.2
   vICMSUFDest W04e ? D13.2
   vICMSUFRemet W04g ? D13.2
   vFCP W04h 1 D13.2
   vBCST W05 1 D13.2
   vST W06 1 D13.2
   vFCPST W06a 1 D13.2
   vFCPSTRet W06b 1 D13.2
   qBCMono W06b1 ? D13.2
   vICMSMono W06c ? D13.2
   qBCMonoReten W06c1 ? D13.2
   vICMSMonoReten W06d ? D13.2
   qBCMonoRet W06d1 ? D13.2
   vICMSMonoRet W06e ? D13.2
   vProd W07 1 D13.2
   vFrete W08 1 D13.2
   vSeg W09 1 D13.2
   vDesc W10 1 D13.2
   vII W11 1 D13.2
   vIPI W12 1 D13.2
   vIPIDevol W12a 1 D13.2
   vPIS W13 1 D13.2
   vCOFINS W14 1 D13.2
   vOutro W15 1 D13.2
   vNF W16 1 D13.2
   vTotTrib W16a ? D13.2
  ISTot W33 ?
   vIS W33a 1 D13.2
  IBSCBSTot W34 ?
   vBCIBSCBS W35 1 D13.2
   gIBS W36 ?
    gIBSUF W37 1
     vDif W38 1 D13.2
     vDevTrib W39 1 D13.2
     vIBSUF W40 1 D13.2
    gIBSMun W41 1
     vDif W42 1 D13.2
     vDevTrib W43 1 D13.2
     vIBSMun W44 1 D13.2
    vIBS W45 1 D13.2
    vCredPres W46 1 D13.2
    vCredPresCondSus W47 1 D13.2
   gCBS W50 ?
    vDif W51 1 D13.2
    vDevTrib W52 1 D13.2
    vCBS W53 1 D13.2
    vCredPres W54 1 D13.2
    vCredPresCondSus W55 1 D13.2
  vNFTot W60 ? D13.2
 transp X01 1
  modFrete X02 1 E0,1,2,3,4,9
  transporta X03 ?
   CNPJ X04 ? N14
   CPF X05 ? N11
   xNome X06 ? C2-60
   IE X07 ? PISENTO|[0-9]{2,14}
   xEnder X08 ? C1-60
   xMun X09 ? C1-60
   UF X10 ? C2-2
  retTransp X11 ?
   vServ X12 1 D13.2
   vBCRet X13 1 D13.2
   pICMSRet X14 1 D3.2-4
   vICMSRet X15 1 D13.2
   CFOP X16 1 P5351|5352|5353|5354|5355|5356|5357|5359|5360|5931|5932|6351|6352|6353|6354|6355|6356|6357|6359|6360|6931|6932|7358
   cMunFG X17 1 N7
  veicTransp X18 ?
   placa X19 1 P[A-Z]{2,3}[0-9]{4}|[A-Z]{3}[0-9][A-Z][0-9]{2}|[A-Z]{3}[0-9]{2}[A-Z][0-9]
   UF X20 ? C2-2
   RNTC X21 ? C1-20
  reboque X22 *
   placa X23 1 P[A-Z]{2,3}[0-9]{4}|[A-Z]{3}[0-9][A-Z][0-9]{2}|[A-Z]{3}[0-9]{2}[A-Z][0-9]
   UF X24 ? C2-2
   RNTC X25 ? C1-20
  vol X26 *
   qVol X27 ? N1-15
   esp X28 ? C1-60
   marca X29 ? C1-60
   nVol X30 ? C1-60
   pesoL X31 ? D12.3
   pesoB X32 ? D12.3
   lacres X33 *
    nLacre X34 1 C1-60
 cobr Y01 ?
  fat Y02 ?
   nFat Y03 ? C1-60
   vOrig Y04 ? D13.2
   vDesc Y05 ? D13.2
   vLiq Y06 ? D13.2
  dup Y07 *
   nDup Y08 ? C1-60
   dVenc Y09 ? d
   vDup Y10 1 D13.2
 pag YA01 1
  detPag YA01a + [YA]
   indPag YA01b ? E0,1
   tPag YA02 1 N2
   xPag YA02a ? C2-60
   vPag YA03 1 D13.2
   dPag YA03a ? d
   CNPJPag YA03c ? N14
   UFPag YA03d ? C2-2
   card YA04 ?
    tpIntegra YA04a 1 E1,2
    CNPJ YA05 ? N14
    tBand YA06 ? N2
    cAut YA07 ? C1-128
    CNPJReceb YA07a ? N14
  vTroco YA09 ? D13.2
 infIntermed YB01 ? [YB]
  CNPJ YB02 1 N14
  idCadIntTran YB03 1 C2-60
 infAdic Z01 ?
  infAdFisco Z02 ? C1-2000
  infCpl Z03 ? C1-5000
  obsCont Z04 * [OBSCONT]
   @xCampo Z05 1 C1-20
   xTexto Z06 1 C1-60
 exporta ZA01 ?
  UFSaidaPais ZA02 1 C2-2
  xLocExporta ZA03 1 C1-60
  xLocDespacho ZA04 ? C1-60
 compra ZB01 ?
  xNEmp ZB02 ? C1-22
  xPed ZB03 ? C1-60
  xCont ZB04 ? C1-60
 infRespTec ZD01 ?
  CNPJ ZD02 1 N14
  xContato ZD04 1 C2-60
  email ZD05 1 C6-60
  fone ZD06 1 N6-14
  idCSRT ZD08 ? N2
  hashCSRT ZD09 ? P[A-Za-z0-9+/=]{28}
)";

// Animal transit guides are written with the document (ZF ids) but have no element in the
// 4.00 layout; the lines the builders write that are not part of the XML.
const char* const kNaoLeiaute[] = {"tpGuia_ZF05", "UFGuia_ZF06", "serieGuia_ZF07", "nGuia_ZF08",
                                   "dEmi_B09",    "dSaiEnt_B10", "hSaiEnt_B10a",  "UFEmbarq_ZA02",
                                   "xLocEmbarq_ZA03"};

// Expands the right-hand side of a "when" condition into single values, so that a variant can be
// picked by comparing text. "01-05,51-55" becomes ten values, 01 to 05 and then 51 to 55, while
// "40,41,50" is copied item by item.
QStringList valoresQuando(const QString& lista) {
  QStringList out;
  for (const QString& parte : lista.split(u',')) {
    // A dash in first position does not make a range, so such an item would be kept whole.
    const int traco = parte.indexOf(u'-');
    if (traco > 0) {
      const int de = parte.left(traco).toInt(), ate = parte.mid(traco + 1).toInt();
      // The width of the lower bound sets the zero padding: in "04-09" it is 2, so 4 comes out as
      // "04", the way the field is written. Without the padding "4" would not equal the CST "04".
      const int largura = parte.left(traco).size();
      // Both ends are included and gaps are not known here: "49-99" gives 51 values, 57 among
      // them. PISOutr is therefore the variant for CST 57, and it is the pattern of its own CST
      // element that refuses that value.
      for (int v = de; v <= ate; ++v) out << QStringLiteral("%1").arg(v, largura, 10, QLatin1Char('0'));
    } else {
      out << parte;
    }
  }
  return out;
}

// The bounds ValorAtendeTipo reads from the type, read the same way once.
No::Tipo lerTipo(const QString& tipo) {
  // The caller passes a type that is not empty, as front() needs a character. Any change in how a
  // bound is read here has to be made in the string check too, or the same value could pass one
  // and fail the other.
  No::Tipo t;
  const QChar k = tipo.front();
  const QStringView r = QStringView(tipo).mid(1);
  if (k == u'N' || k == u'C') {
    const qsizetype traco = r.indexOf(u'-');
    if (k == u'N') {
      // A single number is an exact length: "N14" gives 14 and 14, "N6-14" gives 6 and 14.
      t.mn = traco < 0 ? r.toInt() : r.left(traco).toInt();
      t.mx = traco < 0 ? t.mn : r.mid(traco + 1).toInt();
    } else {
      // A text type is written with both bounds even when they are equal, as in "C2-2" for a
      // state; there is no short form as there is for digits.
      t.mn = r.left(traco).toInt();
      t.mx = r.mid(traco + 1).toInt();
    }
  } else if (k == u'D') {
    // "D3.2-4" gives 3 integer digits and 2 to 4 decimals; "D13.2" has no dash after the point, so
    // both decimal bounds are 2.
    const qsizetype ponto = r.indexOf(u'.');
    t.inteiros = r.left(ponto).toInt();
    const QStringView dec = r.mid(ponto + 1);
    const qsizetype traco = dec.indexOf(u'-');
    t.decMin = traco < 0 ? dec.toInt() : dec.left(traco).toInt();
    t.decMax = traco < 0 ? t.decMin : dec.mid(traco + 1).toInt();
  } else if (k == u'E') {
    // The items are stored as UTF-8 so the byte check can compare them without converting the
    // value.
    for (const auto item : r.tokenize(u',')) t.lista.push_back(item.toUtf8());
  } else if (k != u'P') {
    // Date types, and any letter not handled above, return before k is set. The byte check looks
    // at k first and sends such nodes to the string check. A pattern passes through with just its
    // letter, as it has no bounds to read.
    return t;
  }
  t.k = char(k.unicode());
  return t;
}

}  // namespace

// Returns the one shared layout. The static local is built by the first caller, and the language
// makes other threads wait until it is complete; after that it is const and can be read without a
// lock.
const Leiaute& LeiauteNFe() {
  static const Leiaute leiaute = [] {
    Leiaute l;
    // The path from the root to the last node read, one entry per level, so the entry at index n
    // is the open node of depth n.
    std::vector<No*> pilha;
    // The text is decoded as UTF-8 because some patterns hold a character outside ASCII, as in the
    // range "[!-ÿ]". The raw string also begins and ends with a line break, which leaves blank
    // pieces for the next line to skip.
    for (const QString& linha : QString::fromUtf8(kLeiaute).split(u'\n')) {
      if (linha.trimmed().isEmpty()) continue;
      // Indentation is counted on the raw line, before trimming, since it is the sole record of a
      // node's depth. A tab would not count as a level.
      int nivel = 0;
      while (linha[nivel] == u' ') ++nivel;
      // Name, id and occurrence are read by position, so a table line needs at least these three
      // words; what follows them is optional and told apart by its form.
      const QStringList t = linha.trimmed().split(u' ', Qt::SkipEmptyParts);
      auto no = std::make_unique<No>();
      no->nome = t[0];
      // The mark is dropped from the name and kept as a flag, so "@versao" is stored as "versao"
      // with atributo set.
      if (no->nome.startsWith(u'@')) {
        no->atributo = true;
        no->nome.remove(0, 1);
      }
      // The first id is the main one and also stays in the full list, so a search through ids
      // covers both: "I12a/I71" gives id I12a and ids I12a, I71.
      const QStringList ids = t[1].split(u'/');
      no->id = ids[0];
      no->ids = ids;
      const QString occ = t[2];
      // The four occurrence signs become two independent flags: "1" sets required, "*" sets
      // repeatable, "+" sets both and "?" sets neither.
      no->obrigatorio = occ == u"1" || occ == u"+";
      no->repete = occ == u"*" || occ == u"+";
      // The optional words are read left to right and the value type has to come last, because it
      // takes the rest of the line.
      for (int i = 3; i < t.size(); ++i) {
        const QString& x = t[i];
        // The tilde marks a choice as transparent in addition to being a choice; IPIGrupo is the
        // one node in the table that has it.
        if (x == u"|" || x == u"|~") {
          no->escolha = true;
          no->transparente = x == u"|~";
        }
        else if (x.startsWith(u'[')) no->parte = x.mid(1, x.size() - 2);
        else if (x == u"when") {
          // The condition is the next word, so it is taken here and the index moves past it;
          // otherwise "N12=00" would be read as a value type. It splits at the equals sign into
          // the field id N12 and the value list.
          const QString cond = t[++i];
          const int igual = cond.indexOf(u'=');
          no->quandoId = cond.left(igual);
          no->quandoValores = valoresQuando(cond.mid(igual + 1));
        } else if (x == u"with") {
          // The word after "with" is consumed in the same way. ICMSST ends up with condition field
          // N12, values 41 and 60, and N31 as the extra field asked for.
          no->comId = t[++i];
        } else no->tipo = t.mid(i).join(u' ');
        // The type has just taken all remaining words, joined by one blank, because a pattern may
        // contain blanks itself: "PSEM GTIN|[0-9]{0}|..." spans two words. Going on would read its
        // second word as a new option.
        if (!no->tipo.isEmpty()) break;
      }
      // Having a value type is what separates an element from a group, and attributes count as
      // elements here too. Groups and choices therefore stay out of the id lookup built below.
      no->elemento = !no->tipo.isEmpty();
      // Cutting the path to this node's depth leaves its parent on top. After cEAN at level 3, a
      // line at level 2 such as imposto drops the deeper entries and finds det. A line may go at
      // most one level deeper than the line before it: a skipped level would pad the path with
      // null, and the node would be taken for the root.
      pilha.resize(size_t(nivel));
      No* pai = pilha.empty() ? nullptr : pilha.back();
      no->pai = pai;
      // The plain pointer is taken before ownership moves to the layout below, after which "no" is
      // empty.
      No* cru = no.get();
      // Children are appended in the order of the table, so the order of the lines is the schema
      // order that the tree carries.
      if (pai) pai->filhos.push_back(cru);
      else l.raiz = cru;
      // The layout owns the nodes and the links between them are plain pointers. Each node has its
      // own heap allocation, so the links stay valid while the list grows and when the finished
      // layout is returned.
      l.nos.push_back(std::move(no));
      pilha.push_back(cru);
    }
    // Field ids to nodes: an id inside a choice belongs to the choice (its variants share it).
    for (const auto& n : l.nos) {
      // Names, ids and values are converted once here, so later comparisons need no conversion.
      // Ids are compared in upper case, which makes "N12a" and "N12A" the same field.
      n->nome8 = n->nome.toUtf8();
      for (const QString& id : n->ids) n->idsU.push_back(id.toUpper());
      n->quandoIdU = n->quandoId.toUpper();
      n->comIdU = n->comId.toUpper();
      for (const QString& v : n->quandoValores) n->quandoValores8.push_back(v.toUtf8());
      // Nodes without a type are skipped, because lerTipo reads the first character of the type.
      if (n->elemento) n->tipoLido = lerTipo(n->tipo);
    }
    for (const auto& n : l.nos) {
      if (!n->elemento) continue;
      const No* dono = n.get();
      // Climbs to the root and keeps the last choice found, so with nested choices the outermost
      // one would own the field. For the CST of ICMS00 the climb meets ICMS00, whose parent ICMS
      // is a choice, and ICMS becomes the owner of N12.
      for (const No* p = n->pai; p; p = p->pai)
        if (p->pai && p->pai->escolha) dono = p->pai;
      for (const QString& id : n->ids) {
        const QString chave = id.toUpper();
        auto it = l.porId.find(chave);
        // The first node in table order keeps a shared id: N12 leads to the CST of ICMS00 although
        // the other variants have one as well. The node found this way is right for locating the
        // field, but its type is that of the first variant, so the variant has to be settled
        // through the choice before a value is checked.
        if (it == l.porId.end()) l.porId.emplace(chave, n.get());
        // Recorded just for fields inside a choice; a missing entry means the field has one fixed
        // place in the tree.
        if (dono != n.get()) l.escolhaDoId.emplace(chave, dono);
      }
    }
    // Stored in upper case like the ids, so "tpGuia_ZF05" has to be looked up as "TPGUIA_ZF05".
    for (const char* x : kNaoLeiaute) l.foraDoLeiaute.insert(QString::fromLatin1(x).toUpper());
    // numero() does a binary search on this list, so the ids must come out of porId in ascending
    // order. A container without that order in its place would make lookups miss ids that exist.
    for (const auto& [id, no] : l.porId) l.ids.push_back(id);
    // A separate pass, because a position is final once the list holds all ids. An id that belongs
    // to no element, such as N01 of the ICMS group, gets -1, and so does a node without a
    // condition.
    for (const auto& n : l.nos) {
      for (const QString& id : n->idsU) n->idsN.push_back(l.numero(id));
      n->quandoIdN = l.numero(n->quandoIdU);
      n->comIdN = l.numero(n->comIdU);
    }
    return l;
  }();
  return leiaute;
}

// Gives the position of an upper-case id in the sorted list, or -1 when no element has it. The
// search lands on the first id not less than the one asked for, so the equality test is needed to
// tell a hit from a neighbour. Positions change when ids are added to the table and are good
// within one run alone.
int Leiaute::numero(const QString& idU) const {
  auto it = std::lower_bound(ids.begin(), ids.end(), idU);
  return it != ids.end() && *it == idU ? int(it - ids.begin()) : -1;
}

namespace {

// (0|[1-9][0-9]*)(\.[0-9]+)? with at most `inteiros` digits before the point; the schema's
// types accept whole numbers.
template <typename Texto>
bool decimalOk(Texto v, int inteiros, int decMin, int decMax) {
  if (v.endsWith('\n')) v.chop(1);  // as a pattern's end does
  auto digito = [](auto c) { return c >= '0' && c <= '9'; };
  // Counts the leading digits, which are the integer part. A sign is not a digit, so "-1.00" stops
  // at 0 and is refused below, as are ".50" and an empty value.
  qsizetype i = 0;
  while (i < v.size() && digito(v[i])) ++i;
  // A leading zero is accepted when it is the whole integer part: "0.50" passes and "00.50" fails.
  // With 3 integer digits allowed, "1000" fails on its length.
  if (i == 0 || i > inteiros || (i > 1 && v[0] == u'0')) return false;
  // A whole number passes whatever the minimum of decimals is, so "18" fits D3.2-4.
  if (i == v.size()) return true;
  if (v[i] != u'.') return false;
  // Characters after the point. "12." leaves 0 and is refused at the end, since a point needs at
  // least one digit after it.
  const qsizetype d = v.size() - i - 1;
  for (qsizetype k = i + 1; k < v.size(); ++k)
    if (!digito(v[k])) return false;
  // The minimum is raised to 1 for types such as D11.0-4, where 0 decimals means no point at all.
  // For D3.2-4, "1.5" has one decimal and fails, "1.50" and "1.5000" pass, and "1.50000" fails.
  return d >= 1 && d >= std::max(decMin, 1) && d <= decMax;
}

bool dataValida(int a, int m, int d) {
  // February is listed with 29 days; the leap year rule further down decides whether the 29th
  // exists.
  static const int dias[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is tested before it is used as an index; the order of these tests keeps month 0 or
  // 13 from reading outside the table.
  if (m < 1 || m > 12 || d < 1 || d > dias[m - 1]) return false;
  // Gregorian rule: 2024 and 2000 have a 29 February, 2023 and 1900 do not.
  if (m == 2 && d == 29) return (a % 4 == 0 && a % 100 != 0) || a % 400 == 0;
  return true;
}

}  // namespace

// The general check, which reads the bounds from the type text on each call and accepts any
// QString, empty ones included. The type itself must not be empty. A type letter it does not know
// refuses the value.
bool ValorAtendeTipo(const QString& tipo, const QString& v) {
  const QChar k = tipo.front();
  const QStringView r = QStringView(tipo).mid(1);
  if (k == u'N') {
    const qsizetype traco = r.indexOf(u'-');
    const int mn = traco < 0 ? r.toInt() : r.left(traco).toInt();
    const int mx = traco < 0 ? mn : r.mid(traco + 1).toInt();
    if (v.size() < mn || v.size() > mx) return false;
    // isDigit also accepts digits of other scripts, so the code limit narrows it to 0 to 9.
    for (QChar c : v)
      if (!c.isDigit() || c.unicode() > 127) return false;
    return true;
  }
  if (k == u'D') {
    const qsizetype ponto = r.indexOf(u'.');
    const int inteiros = r.left(ponto).toInt();
    const QStringView dec = r.mid(ponto + 1);
    const qsizetype traco = dec.indexOf(u'-');
    const int a = traco < 0 ? dec.toInt() : dec.left(traco).toInt();
    const int b = traco < 0 ? a : dec.mid(traco + 1).toInt();
    // The same routine serves both checks, so decimals cannot be judged differently for text and
    // for bytes.
    return decimalOk(QStringView(v), inteiros, a, b);
  }
  if (k == u'C') {
    const qsizetype traco = r.indexOf(u'-');
    const int mn = r.left(traco).toInt(), mx = r.mid(traco + 1).toInt();
    // Length is counted in UTF-16 units. This test also protects the next line, which reads the
    // first and last characters: the text types in the table have a minimum of 1 or more, so an
    // empty value ends here. A type starting at 0 would need its own test for empty.
    if (v.size() < mn || v.size() > mx) return false;
    if (v.front().isSpace() || v.back().isSpace()) return false;
    // Control characters are refused inside the text as well, so a line break or tab in the middle
    // of a description fails although its ends are fine.
    for (QChar c : v)
      if (c.unicode() < 32) return false;
    return true;
  }
  if (k == u'E') {
    // Items are compared as text, not as numbers: with "E4.00,7.00,12.00" the value "4.00" passes,
    // while "4" and "4.0000" do not.
    for (const auto item : r.tokenize(u','))
      if (item == v) return true;
    return false;
  }
  if (k == u'T' || k == u'd') {
    // Takes years 2000 to 2099 and whole-hour offsets from -11:00 to +12:00. An offset is
    // required, so a time ending in "Z" or without a zone is refused.
    static const QRegularExpression dh(QStringLiteral(
        "^(20[0-9]{2})-([0-9]{2})-([0-9]{2})T(2[0-3]|[01][0-9]):[0-5][0-9]:[0-5][0-9]([-+](0[0-9]|1[0-1]):00|\\+12:00)$"));
    static const QRegularExpression dia(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})$"));
    // Both patterns capture year, month and day as groups 1 to 3, which lets one line check either
    // kind. The pattern alone would accept "2024-02-30"; the calendar test refuses it.
    const auto m = (k == u'T' ? dh : dia).match(v);
    return m.hasMatch() && dataValida(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  }
  if (k == u'P') {
    // Compiled once per pattern; per thread, as the fake authority checks from its own.
    thread_local std::map<QString, QRegularExpression> cache;
    // The key is the pattern text without its leading letter, so fields that share a pattern share
    // one compiled expression.
    const QString chave = r.toString();
    auto it = cache.find(chave);
    // The pattern is wrapped in a group before the anchors are added. Without the group,
    // "0|[1-9][0-9]{0,2}" would be anchored at the start of one alternative and at the end of the
    // other, and "0abc" would pass as a series.
    if (it == cache.end())
      it = cache.emplace(chave, QRegularExpression(QStringLiteral("^(?:") + chave + QStringLiteral(")$"))).first;
    return it->second.match(v).hasMatch();
  }
  return false;
}

namespace {

// A pattern's expression, compiled once per node; per thread, as the fake authority checks
// from its own.
const QRegularExpression& expressao(const No& no) {
  // Keyed by the node's address, which saves building a string for each lookup. This relies on
  // nodes outliving the threads that use them, as those of the static layout do; a node freed and
  // replaced at the same address would get the old expression. The returned reference stays valid
  // when the map grows.
  thread_local std::unordered_map<const No*, QRegularExpression> cache;
  auto it = cache.find(&no);
  if (it == cache.end())
    it = cache.emplace(&no, QRegularExpression(QStringLiteral("^(?:") + no.tipo.mid(1) + QStringLiteral(")$"))).first;
  return it->second;
}

// Valid UTF-8 read as the UTF-16 it stands for: its length, its first and last characters.
bool lerUtf8(const char* v, size_t n, qsizetype& unidades, char32_t& primeiro, char32_t& ultimo) {
  // Validity is settled first, so the decoding below can trust lead bytes and read the following
  // bytes without checking for the end of the buffer.
  if (!QByteArrayView(v, qsizetype(n)).isValidUtf8()) return false;
  unidades = 0;
  size_t ultimoInicio = 0;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(v[i]);
    // A byte of the form 10xxxxxx continues a character already counted.
    if ((c & 0xC0) == 0x80) continue;
    // A four-byte sequence becomes a surrogate pair and counts as 2, so the result equals the
    // size() of the matching QString. "São" is 4 bytes and 3 units.
    unidades += c >= 0xF0 ? 2 : 1;
    ultimoInicio = i;
  }
  // Decodes the character starting at byte i: the lead byte gives the number of following bytes
  // and the top bits, and each following byte adds six more. For C3 A3 that is 3 shifted by six,
  // 192, plus 35, which makes 227, the letter "ã".
  auto ler = [&](size_t i) {
    const unsigned char c = static_cast<unsigned char>(v[i]);
    int resto = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t cp = resto == 0 ? c : resto == 1 ? (c & 0x1F) : resto == 2 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k <= resto; ++k) cp = (cp << 6) | (static_cast<unsigned char>(v[i + size_t(k)]) & 0x3F);
    return cp;
  };
  // Reads the first byte unconditionally, so the value must have at least one; the caller goes
  // here just for non-empty text.
  primeiro = ler(0);
  ultimo = ler(ultimoInicio);
  return true;
}

}  // namespace

// Values of the usual kinds are checked on their bytes; anything else (an empty value, text
// that is not UTF-8, dates) goes through the general check.
bool ValorAtendeTipo(const No& no, const char* v, size_t n) {
  // Uses the bounds parsed when the layout was built instead of reading the type text again. The
  // node must have a type: a group has none, and the string check needs one.
  const No::Tipo& t = no.tipoLido;
  // An empty value counts as not ASCII, which sends it to the string check. The branches after
  // that point can therefore read the first and last bytes freely.
  bool ascii = n > 0;
  for (size_t i = 0; i < n && ascii; ++i) ascii = static_cast<unsigned char>(v[i]) < 128;
  // Accented text is common in names and addresses, so text types get their own path without
  // building a QString. The other types leave non-ASCII values to the string check.
  if (t.k == 'C' && !ascii && n > 0) {
    qsizetype tam = 0;
    char32_t primeiro = 0, ultimo = 0;
    // For bytes that are not valid UTF-8, fromUtf8 puts replacement characters in their place, and
    // the string check judges the result.
    if (!lerUtf8(v, n, tam, primeiro, ultimo)) return ValorAtendeTipo(no.tipo, QString::fromUtf8(v, qsizetype(n)));
    if (tam < t.mn || tam > t.mx) return false;
    if (QChar::isSpace(primeiro) || QChar::isSpace(ultimo)) return false;
    // Scanning bytes is enough to find control characters, because the bytes of a multi-byte UTF-8
    // character are all 128 or more.
    for (size_t i = 0; i < n; ++i)
      if (static_cast<unsigned char>(v[i]) < 32) return false;
    return true;
  }
  // Dates arrive here because their k was not set, along with empty values and non-ASCII ones of
  // the types other than text. From here on one byte is one character, so byte counts can be
  // compared with the bounds.
  if (!t.k || !ascii) return ValorAtendeTipo(no.tipo, QString::fromUtf8(v, qsizetype(n)));
  const qsizetype tam = qsizetype(n);
  switch (t.k) {
    case 'N':
      if (tam < t.mn || tam > t.mx) return false;
      for (size_t i = 0; i < n; ++i)
        if (v[i] < '0' || v[i] > '9') return false;
      return true;
    case 'D': return decimalOk(QByteArrayView(v, tam), t.inteiros, t.decMin, t.decMax);
    case 'C': {
      if (tam < t.mn || tam > t.mx) return false;
      // The same blanks QChar::isSpace knows within ASCII: the space and codes 9 to 13. The two
      // lists have to match, or text with a blank at its end could pass here and fail in the
      // string check.
      auto branco = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
      if (branco(v[0]) || branco(v[n - 1])) return false;
      for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(v[i]) < 32) return false;
      return true;
    }
    case 'E':
      // The full length is compared along with the bytes, so "1" does not match the item "10".
      for (const QByteArray& item : t.lista)
        if (QByteArrayView(item) == QByteArrayView(v, tam)) return true;
      return false;
    case 'P': {
      // QRegularExpression matches UTF-16, so the bytes are widened one by one, which is correct
      // for ASCII alone. Values up to 256 characters stay on the stack and longer ones make the
      // buffer allocate.
      QVarLengthArray<char16_t, 256> largo(tam);
      for (qsizetype i = 0; i < tam; ++i) largo[i] = char16_t(v[i]);
      return expressao(no).match(QStringView(largo.data(), tam)).hasMatch();
    }
  }
  // Not reached with the letters lerTipo stores, since each of them returns inside the switch. A
  // new letter added there without a case here would have its ASCII values refused.
  return false;
}

}  // namespace vendor::nfe
