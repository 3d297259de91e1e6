Points_Start
  Point,B,100.0000,200.0000,10.0000,
  Point,C,110.0000,200.0000,11.5000,CURB
  Point,D,100.0000,210.0000,-99999999.0000,
Points_End

Figures_Start
  Figure_Start
    Node,C,Tangent
    Node,B,Arc-CW
    Node,D,Tangent
  Figure_End
  Figure_Start
    Node,D,Arc-Pnt
    Node,B,Arc-CCW
    Node,C,Spline
  Figure_End
Figures_End

