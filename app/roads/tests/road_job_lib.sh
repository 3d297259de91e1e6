# Gives the sample job of a map walk ($device, map_screens_lib.sh) a LandXML file with one road
# beside its site, "Access road", 120 m due east, and any further LandXML elements passed in.
#   road_job [elements]
road_job() {
  {
    cat <<'XML'
<?xml version="1.0"?>
<LandXML xmlns="http://www.landxml.org/schema/LandXML-1.2" version="1.2" date="2026-01-01" time="00:00:00">
  <Units><Metric areaUnit="squareMeter" linearUnit="meter" volumeUnit="cubicMeter" temperatureUnit="celsius"
    pressureUnit="milliBars" angularUnit="decimal degrees" directionUnit="decimal degrees"/></Units>
  <Project name="Demo"/>
  <Alignments name="Site">
    <Alignment name="Access road" length="120" staStart="0">
      <CoordGeom>
        <Line length="120"><Start>6234470 512280</Start><End>6234470 512400</End></Line>
      </CoordGeom>
    </Alignment>
  </Alignments>
XML
    printf '%s\n' "${1:-}"
    echo '</LandXML>'
  } >"$device/Projects/Demo/Road.xml"
  sed -i 's/^\[FILES\]/[FILES]\nLXML=\\Projects\\Demo\\Road.xml/' "$device/Projects/Demo/Demo.ini"
}
