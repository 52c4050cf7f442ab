# The written search model at ZYZ (10, 20, 30), kova/tests/data/p212121_1mol_model_zyz_10_20_30.pdb,
# read by gemmi and compared with the input model rotated about its centroid by numpy:
#   /usr/bin/python3 kova/tests/data/check_written_model.py  (python3-gemmi, numpy)
# Prints: gemmi read 1091 atoms; largest coordinate difference 0.0005
import gemmi, numpy as np, math
def rz(a):
    a=math.radians(a); return np.array([[math.cos(a),-math.sin(a),0],[math.sin(a),math.cos(a),0],[0,0,1]])
def ry(a):
    a=math.radians(a); return np.array([[math.cos(a),0,math.sin(a)],[0,1,0],[-math.sin(a),0,math.cos(a)]])
R=rz(10)@ry(20)@rz(30)
m=gemmi.read_structure('kova/tests/data/p212121_1mol_model.pdb')
w=gemmi.read_structure('kova/tests/data/p212121_1mol_model_zyz_10_20_30.pdb')
a=[(at.name,r.name,r.seqid.num,c.name,np.array(at.pos.tolist()),at.b_iso) for c in m[0] for r in c for at in r]
b=[(at.name,r.name,r.seqid.num,c.name,np.array(at.pos.tolist()),at.b_iso,at.occ) for c in w[0] for r in c for at in r]
cen=sum(x[4] for x in a)/len(a)
assert len(a)==len(b)==1091
d=max(np.abs(R@(x[4]-cen)-y[4]).max() for x,y in zip(a,b))
assert all(x[:4]==y[:4] and abs(x[5]-y[5])<0.006 and y[6]==1.0 for x,y in zip(a,b))
print("gemmi read", len(b), "atoms; largest coordinate difference", d)
